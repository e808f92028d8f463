#include "test_dir.h"
