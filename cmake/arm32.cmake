# Cross-compiles for 32-bit ARM Linux, and runs the tests under qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# The emulator alone takes the folder of the target's libraries from QEMU_LD_PREFIX.
set(TYKO_EMULATOR qemu-arm)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TYKO_EMULATOR} -L /usr/arm-linux-gnueabihf)
