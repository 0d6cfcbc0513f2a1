#include "quest/SelectionModel.h"

#include <gtest/gtest.h>
