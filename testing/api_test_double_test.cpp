// Tests of the API test double itself: its strict checks must catch a client's faults.
#include "testing/api_test_double.h"

#include <gtest/gtest.h>
