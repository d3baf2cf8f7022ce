// The image classes: ImageBase, ImageBitonal, ImageGray8Bpp and ImageFactory.
#pragma once

#include "core/image/Dib.h"
#include "core/image/ImageBase.h"
#include "core/image/ImageBitonal.h"
#include "core/image/ImageFactory.h"
#include "core/image/ImageGray8Bpp.h"
