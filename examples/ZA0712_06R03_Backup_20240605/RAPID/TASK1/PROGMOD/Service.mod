MODULE Service
    !*************************************************
    ! Service: spot welding sequence
    !*************************************************
    CONST robtarget spt351_A:=[[856.88,-508.48,2056.99],[0.5,-0.5,-0.5,0.5],[0,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget spt352_A:=[[790.29,-235.39,1525.01],[0.5,-0.5,-0.5,0.5],[-1,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_1:=[[2310.20,-1018.98,1649.96],[0.5,-0.5,-0.5,0.5],[-1,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pPath_2:=[[1585.37,1393.63,2079.04],[0.382683,0,0.92388,0],[0,-1,1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    VAR num nCycle:=0;

    PROC Weld1()
        MoveL_CollReq 33\Coll_B:=50,pPath_1,vmax,z50,tGun1\WObj:=wobjFix;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        nCycle:=nCycle+1;
        SpotL spt351_A, gun1, 351, 1, vmax, tGun1\WObj:=wobjFix;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        MoveL_CollClr 33\Coll_B:=50,pPath_2,v500,z10,tGun1\WObj:=wobjFix;
        nCycle:=nCycle+1;
        MoveL pPath_2,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_2,vmax,z100,tGun1;
        WaitTime\InPos,0;
        SetDO doGun1Tip,1;
        SpotL spt352_A, gun1, 352, 2, vmax, tGun1;
        nCycle:=nCycle+1;
        MoveL pPath_1,v1000,z50,tGun1\WObj:=wobjFix;
        ! approach
        MoveJ pPath_1,vmax,z100,tGun1;
        WaitTime\InPos,0;
    ENDPROC

ENDMODULE
