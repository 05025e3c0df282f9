#pragma once

// The small painted controls that every screen reuses, one piece or family per header. Each
// reads the style tokens when it paints and repaints when the theme generation changes; none
// talks to the controller. Include a piece's own header where only it is needed.

#include "ui/kit/anim.h"
#include "ui/kit/app_button.h"
#include "ui/kit/avatar.h"
#include "ui/kit/badges.h"
#include "ui/kit/card_box.h"
#include "ui/kit/dot.h"
#include "ui/kit/empty_note.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/hover_ink.h"
#include "ui/kit/mono_block.h"
#include "ui/kit/ornament.h"
#include "ui/kit/pick.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/pressable.h"
#include "ui/kit/style.h"
#include "ui/kit/tap_surface.h"
#include "ui/kit/themed_widget.h"
#include "ui/kit/usage_bar.h"
