# Windows over years of data: logs, contacts and recordings of 100,000 and 1,000,000
# entries, each action timed until the window has painted.
tollvane_bench(years SOURCES ${CMAKE_CURRENT_LIST_DIR}/years_bench.cpp
  LIBS tollvane_app tollvane_records_ui tollvane_contacts_ui tollvane_contacts tollvane_platform Qt6::Widgets)
