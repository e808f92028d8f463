#include "word_forms.h"
