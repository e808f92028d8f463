#include "media_staging.h"
