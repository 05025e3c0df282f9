#pragma once

// Every dashboard record in one include, for views that read several families.
#include "core/dashboard_state.h"
#include "core/json_coerce.h"
#include "core/records_activity.h"
#include "core/records_message.h"
#include "core/records_project.h"
#include "core/records_registry.h"
#include "core/records_review.h"
#include "core/records_team.h"
