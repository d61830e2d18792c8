# The page designer's widgets over the widget-free design (src/fax/design).
tollvane_library(tollvane_fax_design_ui
  ${CMAKE_CURRENT_LIST_DIR}/DesignDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TBaseField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TDrawForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TDrawFormGenerate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFaxDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFaxPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFaxScrollBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TImageField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TPageOptionsForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TRuler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TStretchHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TTextField.cpp
)
target_link_libraries(tollvane_fax_design_ui PUBLIC tollvane_fax_design tollvane_platform Qt6::Widgets)
