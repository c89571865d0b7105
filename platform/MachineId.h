#pragma once
// What identifies this computer to the site's account-safety service. Both read the
// system's device tree (/sys, or the folder named by LUMORA_SYS_ROOT) and give "" when the
// value cannot be read.
#include <string>

// The serial number field of the first fixed disk as the disk reports it, at most 20
// characters (leading blanks of the field included).
std::string DiskSerial();
// The hardware address of the first network adapter other than the loopback, as twelve
// upper-case hexadecimal digits without separators.
std::string FirstAdapterAddress();
