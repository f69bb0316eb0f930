# Fails when the shipped program references the web engine's automation switch.
file(STRINGS "${PROGRAM}" hits REGEX "webkit_web_context_set_automation_allowed")
if(hits)
  message(FATAL_ERROR "${PROGRAM} contains the automation hook")
endif()
