# A typed or piped line longer than the command buffer is refused, not cut
# and run; the lines after it run.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_common.cmake)

# The longest line held is 18647 characters.
string(REPEAT " " 18636 pad)
orvex_run("display 12${pad}3\ndisplay 5${pad}  6\ndisplay 7\n" rc out /q)
expect_eq("exit status" "${rc}" "0")
expect_contains("longest line runs" "${out}" "\n123\n")
expect_contains("one more refused" "${out}" "\ninput too long\n")
expect_not_contains("refused line not run" "${out}" "\n5\n")
expect_contains("next line runs" "${out}" ". display 7\n7\n")
