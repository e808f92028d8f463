#include "marks_scale.h"
