#include "shared_text.h"
