# Tests of this area: quizora_add_test(...) lines.
