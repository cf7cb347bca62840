// tessel: dumps X2 BOB model files as commented text.

#include "config/config_values.h"

namespace tessel {

TConfig Config;

}  // namespace tessel
