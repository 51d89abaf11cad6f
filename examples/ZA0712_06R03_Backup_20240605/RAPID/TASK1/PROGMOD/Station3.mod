MODULE Station3
    !*************************************************
    ! Station3: spot welding sequence
    !*************************************************
    PERS tooldata tGun1:=[TRUE,[[0,0,352.5],[1,0,0,0]],[48.5,[12,0,165],[1,0,0,0],0,0,0]];
    TASK PERS wobjdata wobjFix:=[FALSE,TRUE,"",[[1250,-420,780],[1,0,0,0]],[[0,0,0],[1,0,0,0]]];
    CONST robtarget spt301_B:=[[2710.03,-805.57,621.05],[0.5,-0.5,-0.5,0.5],[-1,-1,1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt302_K:=[[2915.04,844.00,1266.27],[0.382683,0,0.92388,0],[0,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt303_A:=[[1341.47,818.66,954.59],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt304_A:=[[642.46,-1569.47,1672.09],[0.5,-0.5,-0.5,0.5],[0,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt305_B:=[[900.72,-356.45,1402.27],[0.5,-0.5,-0.5,0.5],[-1,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt306_K:=[[1995.34,-825.09,1592.45],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_1:=[[1035.19,473.34,582.36],[0.5,-0.5,-0.5,0.5],[-1,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_2:=[[1165.60,148.16,1389.16],[0,0.707107,0.707107,0],[0,-1,1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_3:=[[2755.84,621.76,1417.84],[0.382683,0,0.92388,0],[0,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    VAR num nCycle:=0;

    PROC Weld1()
        MoveL_CollReq 3\Coll_B:=20,pPath_1,vmax,z50,tGun1\WObj:=wobjFix;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt301_B, gun1, 301, 2, vmax, tGun1\WObj:=wobjFix;
        MoveL pPath_3,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        MoveL_CollClr 3\Coll_B:=20,pPath_2,v500,z10,tGun1\WObj:=wobjFix;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_3,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt302_K, gun1, 302, 3, vmax, tGun1;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt303_A, gun1, 303, 1, vmax, tGun1;  ! re-spot
        MoveL pPath_3,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        MoveJ_CollReq 4,pPath_3,vmax,z50,tGun1;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_3,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt304_A, gun1, 304, 2, vmax, tGun1\WObj:=wobjFix;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        MoveJ_CollClr 4,pPath_1,vmax,fine,tGun1;
        MoveL pPath_3,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt305_B, gun1, 305, 3, vmax, tGun1;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_3,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt306_K, gun1, 306, 1, vmax, tGun1;  ! re-spot
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
    ENDPROC

ENDMODULE
