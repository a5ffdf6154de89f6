#pragma once
// The GPU on the software device with the resource service's state tables and shaders, for
// the suites that draw through the outputs.
#include "media/GpuTestSupport.h"
#include "resource/ResourceService.h"

namespace OutputTest {

class Fixture : public GpuTest::Fixture {
protected:
    static void SetUpTestSuite()
    {
        GpuTest::Fixture::SetUpTestSuite();
        Resource::ResourceService::acquire(u"", u"");
    }
    static void TearDownTestSuite()
    {
        Resource::ResourceService::release();
        GpuTest::Fixture::TearDownTestSuite();
    }
};

} // namespace OutputTest
