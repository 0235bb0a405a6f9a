#pragma once

// Registers the program's compiled-in artwork (":/res/..."). Call once before
// any resource is loaded; further calls do nothing.
void initLumaroResources();
