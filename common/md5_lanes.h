#pragma once
// MD5 of many texts at once. One text's digest is a chain of dependent
// steps that leaves most of a core idle; eight texts side by side in vector
// lanes keep it busy, for a several-fold throughput on one thread. The
// results are those of md5().

#include <cstddef>
#include <string_view>

#include "md5.h"

namespace quizora {

// digests[i] = md5(texts[i]) for i < count.
void md5Each(const std::string_view* texts, std::size_t count, Md5Digest* digests);

}  // namespace quizora
