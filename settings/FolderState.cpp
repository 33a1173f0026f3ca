#include "settings/FolderState.h"
