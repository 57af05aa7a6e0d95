#include "engine/AutoObject.h"
