# The line device, its serial port, call log and status display, and device discovery.
# Included by src/line/CMakeLists.txt.
tollvane_library(tollvane_line
  ${CMAKE_CURRENT_LIST_DIR}/CallControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSelector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineAppStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LineMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TApdAbstractTapiStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TApdCustomTapiDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TApdTapiLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port/SerialPorts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port/TApdComPort.cpp
)
target_link_libraries(tollvane_line PUBLIC tollvane_line_service tollvane_platform Qt6::Core)
