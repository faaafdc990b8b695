#pragma once

// Number of file descriptors the process has open right now.
int OpenDescriptorCount();
