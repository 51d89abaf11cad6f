#include "reports/abb_spotinfo_excel.h"
