#include "answer_digest.h"
