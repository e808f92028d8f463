# Tests of question bank import and export: quizora_add_test(...) lines.
