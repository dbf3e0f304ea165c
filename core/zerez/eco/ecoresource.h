#pragma once

namespace EcoResource {

// True when the compiled-in classification is linked into this program.
bool available();

} // namespace EcoResource
