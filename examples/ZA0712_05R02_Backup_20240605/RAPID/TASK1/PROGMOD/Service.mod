MODULE Service
    !*************************************************
    ! Service: spot welding sequence
    !*************************************************
    CONST robtarget spt251_A:=[[1963.21,-1102.62,885.11],[0.5,-0.5,-0.5,0.5],[0,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt252_A:=[[2439.81,-1276.61,1007.51],[0.605087,-0.346796,-0.637316,0.327767],[0,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_1:=[[2972.71,-543.71,1959.24],[0,0.707107,0.707107,0],[0,-1,1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_2:=[[2299.57,1138.30,1265.15],[0.605087,-0.346796,-0.637316,0.327767],[0,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    VAR num nCycle:=0;

    PROC Weld1()
        MoveL_CollReq 32\Coll_B:=49,pPath_1,vmax,z50,tGun1\WObj:=wobjFix;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt251_A, gun1, 251, 3, vmax, tGun1\WObj:=wobjFix;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        MoveL_CollClr 32\Coll_B:=49,pPath_2,v500,z10,tGun1\WObj:=wobjFix;
        nCycle:=nCycle+1;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        SpotL spt252_A, gun1, 252, 1, vmax, tGun1;
        nCycle:=nCycle+1;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
    ENDPROC

ENDMODULE
