#include "answer_check.h"
