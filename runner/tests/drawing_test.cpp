// Which OpenGL renderers count as a software rasteriser (the windows are then drawn by Qt Quick's
// software renderer) and which as a graphics processor.
#include <gtest/gtest.h>

#include "platform/drawing.hpp"

using kestova::runner::platform::is_software_renderer;

TEST(Drawing, SoftwareRasterisersAreToldFromGraphicsProcessors) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 (swrast)", true},
        {"SWR (LLVM 12.0.0, 256 bits)", true},
        {"Microsoft Basic Render Driver", true},
        {"", true},  // no OpenGL context at all
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1660/PCIe/SSE2", false},
        {"virgl (ANGLE (Intel, Mesa Intel(R) Xe Graphics (TGL GT2), OpenGL 4.6))", false},
        {"Apple M1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}
