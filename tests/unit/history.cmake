# The history tests compare local dates and times: run them in a fixed zone, UTC+3 without
# daylight saving. A POSIX rule needs no time zone database.
foreach(test tst_history_filter tst_history_model tst_history_chart tst_history_csv tst_history_screen
        tst_balance_chart_view)
    if(TEST ${test})
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TZ=MSK-3")
    endif()
endforeach()
