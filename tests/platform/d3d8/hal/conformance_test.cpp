// The same scenes on the hardware and the reference device agree within a small tolerance.
#include <gtest/gtest.h>

#include <cstdio>

#include "hal_test_scenes.h"

namespace haltest {
namespace {

// Channel difference treated as equal; rasterisers differ by rounding along edges.
constexpr int kTolerance = 8;

struct ConformanceCase {
    const char* scene;
    double allowedShare;  // of the image's pixels that may differ by more than the tolerance
};

class ConformanceTest : public ::testing::TestWithParam<ConformanceCase> {};

TEST_P(ConformanceTest, HalMatchesRef)
{
    if (!HalAvailable()) GTEST_SKIP() << "no EGL OpenGL context can be made here, so there is no HAL device";
    const ConformanceCase& c = GetParam();
    const Scene* scene = nullptr;
    for (const Scene& s : ConformanceScenes())
        if (std::string(s.name) == c.scene) scene = &s;
    ASSERT_NE(scene, nullptr);

    std::vector<uint32_t> images[2];
    const D3DDEVTYPE types[2] = {D3DDEVTYPE_REF, D3DDEVTYPE_HAL};
    for (int i = 0; i < 2; ++i) {
        Rig rig(types[i]);
        ASSERT_EQ(rig.created, D3D_OK) << "device type " << types[i];
        scene->draw(rig.device);
        ASSERT_EQ(rig.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        images[i] = rig.BackBuffer();
        ASSERT_EQ(images[i].size(), static_cast<size_t>(kWidth) * kHeight);
    }
    // The scene must have drawn something besides the clear colour.
    size_t drawn = 0;
    for (uint32_t p : images[0]) drawn += (p & 0xFFFFFF) != (images[0][0] & 0xFFFFFF);
    EXPECT_GT(drawn, images[0].size() / 50) << "the scene draws almost nothing on REF";

    const Difference d = Compare(images[0], images[1], kTolerance);
    const size_t allowed = static_cast<size_t>(c.allowedShare * images[0].size());
    std::printf("[ conformance ] %-24s largest difference %3d, %5zu of %zu pixels over %d\n", c.scene, d.largest,
                d.overTolerance, images[0].size(), kTolerance);
    EXPECT_LE(d.overTolerance, allowed) << c.scene << ": largest difference " << d.largest;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ConformanceTest,
                         ::testing::Values(ConformanceCase{"lit sphere", 0.01}, ConformanceCase{"blended height field", 0.01},
                                           ConformanceCase{"wireframe height field", 0.03},
                                           ConformanceCase{"font quads", 0.01}, ConformanceCase{"lines", 0.03}),
                         [](const ::testing::TestParamInfo<ConformanceCase>& info) {
                             std::string name = info.param.scene;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace haltest
