#include "reports/abb_robotinfo_excel.h"
