MODULE Station2
    !*************************************************
    ! Station2: spot welding sequence
    !*************************************************
    PERS tooldata tGun1:=[TRUE,[[0,0,352.5],[1,0,0,0]],[48.5,[12,0,165],[1,0,0,0],0,0,0]];
    TASK PERS wobjdata wobjFix:=[FALSE,TRUE,"",[[1250,-420,780],[1,0,0,0]],[[0,0,0],[1,0,0,0]]];
    CONST robtarget spt201_B:=[[1216.36,-670.62,1149.17],[0.605087,-0.346796,-0.637316,0.327767],[0,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt202_K:=[[1372.20,-197.22,748.77],[0.5,-0.5,-0.5,0.5],[-1,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt203_A:=[[2596.36,1293.92,1651.20],[0.382683,0,0.92388,0],[0,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt204_A:=[[1356.68,1375.20,858.20],[0,0.707107,0.707107,0],[0,-1,1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt205_B:=[[1820.57,-787.65,1257.22],[0,0.707107,0.707107,0],[-1,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt206_K:=[[2175.42,584.00,577.74],[0,0.707107,0.707107,0],[0,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_1:=[[2227.08,778.66,1746.21],[0.5,-0.5,-0.5,0.5],[-1,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_2:=[[2504.79,116.80,1233.17],[0.382683,0,0.92388,0],[-1,-1,1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_3:=[[1416.48,-1306.59,2077.56],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    VAR num nCycle:=0;

    PROC Weld1()
        MoveL_CollReq 2\Coll_B:=19,pPath_1,vmax,z50,tGun1\WObj:=wobjFix;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt201_B, gun1, 201, 1, vmax, tGun1\WObj:=wobjFix;
        MoveL pPath_3,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        MoveL_CollClr 2\Coll_B:=19,pPath_2,v500,z10,tGun1\WObj:=wobjFix;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_3,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt202_K, gun1, 202, 2, vmax, tGun1;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt203_A, gun1, 203, 3, vmax, tGun1;  ! re-spot
        MoveL pPath_3,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        MoveJ_CollReq 3,pPath_3,vmax,z50,tGun1;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_3,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt204_A, gun1, 204, 1, vmax, tGun1\WObj:=wobjFix;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        MoveJ_CollClr 3,pPath_1,vmax,fine,tGun1;
        MoveL pPath_3,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt205_B, gun1, 205, 2, vmax, tGun1;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_3,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt206_K, gun1, 206, 3, vmax, tGun1;  ! re-spot
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
    ENDPROC

ENDMODULE
