#include <gtest/gtest.h>
#include "kestova/dj/dj_analysis.hpp"
TEST(DjAnalysis, Empty) { EXPECT_THROW(kestova::dj::analyseBands({}, {}, {}), kestova::dj::DjFormatError); }
