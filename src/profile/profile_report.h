#pragma once
// The full profile report lives with the other profile and condition reports.

#include "profile/reports.h"
