#include "backup/abb_backup.h"
