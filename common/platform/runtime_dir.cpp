#include "runtime_dir.h"
