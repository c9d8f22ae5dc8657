// Faults the fuzz targets found in the core, each pinned by the smallest
// input that showed it. Run under the sanitizers too (scripts/reliability.sh).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reader/QvrDocumentReader.h"

namespace morbanek {
namespace {

// An empty vector owns no storage; its null data() reached memchr, which is
// undefined even for zero bytes (UndefinedBehaviorSanitizer stopped on it).
TEST(Regression, EmptyBytesAreNotAQvrDocument) {
    QvrDocumentReader reader;
    EXPECT_EQ(reader.OpenBytes(std::vector<std::uint8_t>{}), QvrDocumentReader::kNotQvr);
    EXPECT_FALSE(reader.Message().empty());
}

}  // namespace
}  // namespace morbanek
