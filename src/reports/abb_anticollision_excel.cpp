#include "reports/abb_anticollision_excel.h"
