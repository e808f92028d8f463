# Benchmarks of our own widgets' engines (relative to bench/); they link
# quizora_components.
set(COMPONENTS_BENCH_SOURCES bench_rtf_reader.cpp)
