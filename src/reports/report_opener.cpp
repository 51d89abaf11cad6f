#include "reports/report_opener.h"
