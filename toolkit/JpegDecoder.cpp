#include "toolkit/JpegDecoder.h"
