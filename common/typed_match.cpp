#include "typed_match.h"
