#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

using namespace Tavi;

TEST (ParameterSet, SixteenInOrder)
{
    TaviAudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 16);
}
