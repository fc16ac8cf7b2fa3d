#include "core/fenn_contrast.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace solvane {
namespace {

TEST(FennContrastTest, AuditOrderAndCount) {
  const auto checks = FennContrast::audit();
  ASSERT_EQ(checks.size(), 84u);
  EXPECT_EQ(checks.front().subject, "Fennick light");
  EXPECT_EQ(checks.front().pair, "white text on fillStart #1C7F76");
  EXPECT_EQ(checks[1].pair, "white text on fillEnd #2F62B8");
  EXPECT_EQ(checks[2].pair, "tint #176A63 on #FFFFFF");
  EXPECT_EQ(checks[5].subject, "Fennick dark");
  EXPECT_EQ(checks[9].pair, "tint #4CC9BC on #323232");
  EXPECT_EQ(checks[60].subject, "status.info light");
  EXPECT_EQ(checks[60].pair, "#0A55B0 on banner #E2EBF6");
  EXPECT_EQ(checks.back().subject, "status.success dark");
  EXPECT_EQ(checks.back().pair.rfind("#5FD07A on banner ", 0), 0u);
  for (const auto& check : checks) EXPECT_EQ(check.minimum, FennContrast::textMin);
}

TEST(FennContrastTest, BrandTablePassesWithOrventTintClosest) {
  const auto checks = FennContrast::audit();
  EXPECT_TRUE(std::all_of(checks.begin(), checks.end(), [](const auto& c) { return c.passes(); }));
  const auto closest = std::min_element(checks.begin(), checks.end(),
                                        [](const auto& a, const auto& b) { return a.ratio < b.ratio; });
  EXPECT_EQ(closest->subject, "Orvent light");
  EXPECT_EQ(closest->pair, "tint #2B7A3A on #ECECEC");
  EXPECT_NEAR(closest->ratio, 4.503, 0.001);
  EXPECT_TRUE(FennContrast::glaring().empty());
}

TEST(FennContrastTest, MixAndBoundary) {
  const FennRGB banner = FennContrast::mix(FennRGB("#FFFFFF"), FennRGB("#0A55B0"), 0.12);
  EXPECT_EQ(banner.hex(), "#E2EBF6");
  EXPECT_NEAR(FennRGB("#0A55B0").contrast(banner), 5.91, 0.005);
  EXPECT_EQ(FennContrast::mix(FennRGB("#102030"), FennRGB("#FFFFFF"), 0), FennRGB("#102030"));
  EXPECT_EQ(FennContrast::mix(FennRGB("#102030"), FennRGB("#FFFFFF"), 1), FennRGB("#FFFFFF"));
  EXPECT_TRUE((FennContrast::Check{"s", "p", 4.5, 4.5}.passes()));
  EXPECT_FALSE((FennContrast::Check{"s", "p", 4.4999, 4.5}.passes()));
}

TEST(FennContrastTest, MarkdownReport) {
  const std::string report = FennContrast::markdownReport();
  EXPECT_EQ(report.rfind("| Đối tượng | Cặp màu | Tỉ lệ | Tối thiểu | Kết quả |\n|---|---|---|---|---|\n"
                         "| Fennick light | white text on fillStart #1C7F76 | ",
                         0),
            0u);
  EXPECT_NE(report.find("| Orvent light | tint #2B7A3A on #ECECEC | 4.50:1 | 4.5:1 | đạt |\n"),
            std::string::npos);
  const std::string tail = "|\n\n**84/84 cặp đạt.** Màu chói: không có\n";
  ASSERT_GE(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2 + 84 + 2);
  EXPECT_EQ(report.find("TRƯỢT"), std::string::npos);
}

}  // namespace
}  // namespace solvane
