#pragma once

// Every dashboard record in one include, for views that read several families.
#include "core/model/dashboard_state.h"
#include "core/model/json_coerce.h"
#include "core/model/records_activity.h"
#include "core/model/records_message.h"
#include "core/model/records_project.h"
#include "core/model/records_registry.h"
#include "core/model/records_review.h"
#include "core/model/records_team.h"
