#include "quest.h"
