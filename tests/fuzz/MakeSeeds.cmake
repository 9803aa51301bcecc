# Writes the seeds of make_seeds and make_blob_seeds into MADE/{table,export,blob,blob-fixtures}.
file(REMOVE_RECURSE ${MADE})
foreach(dir table export blob blob-fixtures)
  file(MAKE_DIRECTORY ${MADE}/${dir})
endforeach()
foreach(step "${MAKE_SEEDS};${MADE}/table;${MADE}/export" "${MAKE_BLOB_SEEDS};${MADE}/blob"
        "${MAKE_BLOB_SEEDS};${MADE}/blob-fixtures;${BLOB_TABLES}")
  execute_process(COMMAND ${step} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${step}: ${status}")
  endif()
endforeach()
